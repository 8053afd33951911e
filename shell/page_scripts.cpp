// Texts of the scripts the window injects into its page.
#include "shell/page_scripts.hpp"

#include <fmt/format.h>

namespace velk::shell {

std::string_view page_bridge_script() {
  // Calls travel as DOM events on the document, carrying JSON text: the bridge world reads them
  // there, and only text crosses between script worlds.
  return R"JS((() => {
  if (window.top !== window || window.__velkShell) return;
  let next = 0;
  const waiting = new Map();
  document.addEventListener('velk-answer', (event) => {
    const text = String(event.detail);
    const cut = text.indexOf('\n');
    const id = Number(text.slice(0, cut));
    const pending = waiting.get(id);
    if (!pending) return;
    waiting.delete(id);
    pending.resolve(text.slice(cut + 1));
  });
  // The reply as the shell wrote it, {"ok":...} or {"error":...}: the page reads it with its own
  // reader, so integers beyond 2^53 arrive exact.
  const invokeText = (name, argsText) =>
    new Promise((resolve) => {
      const id = ++next;
      waiting.set(id, { resolve });
      const detail = `${id}\n{"name":${JSON.stringify(String(name))},"args":${String(argsText)}}`;
      document.dispatchEvent(new CustomEvent('velk-call', { detail }));
    });
  const invoke = async (name, args) => {
    const answer = JSON.parse(await invokeText(name, JSON.stringify(args ?? {})));
    if (Object.prototype.hasOwnProperty.call(answer, 'ok')) return answer.ok;
    throw answer.error;
  };
  Object.defineProperty(window, '__velkShell', { value: Object.freeze({ invoke, invokeText }) });
  Object.defineProperty(window, '__velkInShell', { value: true });
})();
)JS";
}

std::string_view bridge_world_script() {
  return R"JS((() => {
  if (window.top !== window) return;
  const handler = window.webkit.messageHandlers.velk;
  document.addEventListener('velk-call', (event) => {
    const text = String(event.detail);
    const cut = text.indexOf('\n');
    const id = text.slice(0, cut);
    const answer = (reply) =>
      document.dispatchEvent(new CustomEvent('velk-answer', { detail: `${id}\n${reply}` }));
    handler.postMessage(text.slice(cut + 1)).then(
      (reply) => answer(String(reply)),
      (failure) => answer(JSON.stringify({ error: String(failure && failure.message ? failure.message : failure) })),
    );
  });
})();
)JS";
}

std::string page_hook_script(PageHook hook, std::uint64_t number) {
  switch (hook) {
    case PageHook::news: return fmt::format("window.__velkNews && window.__velkNews({})", number);
    case PageHook::arrivals: return "window.__velkArrivals && window.__velkArrivals()";
    case PageHook::closing:
      return "window.__velkClosing ? window.__velkClosing() : window.__velkShell.invoke('close_window', {})";
  }
  return {};
}

}  // namespace velk::shell
