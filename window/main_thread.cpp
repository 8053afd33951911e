// Hand-over to the GLib main context.
#include "window/main_thread.hpp"

#include <glib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace velk::shell {
namespace {

struct Handover {
  std::function<void()> work;
  std::mutex lock;
  std::condition_variable done_signal;
  bool done = false;
};

gboolean run_handover(gpointer data) {
  auto* handover = static_cast<std::shared_ptr<Handover>*>(data);
  (*handover)->work();
  {
    std::scoped_lock hold((*handover)->lock);
    (*handover)->done = true;
  }
  (*handover)->done_signal.notify_all();
  return G_SOURCE_REMOVE;
}

void free_handover(gpointer data) { delete static_cast<std::shared_ptr<Handover>*>(data); }

gboolean run_posted(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

// Always queued, never run on the calling thread (g_main_context_invoke would run it here when
// no loop owns the context at that moment).
void queue(GSourceFunc function, gpointer data, GDestroyNotify free_data) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, function, data, free_data);
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

}  // namespace

bool MainThread::here() { return g_main_context_is_owner(g_main_context_default()) != 0; }

bool MainThread::run(std::function<void()> work) {
  if (here()) {
    work();
    return true;
  }
  if (closed_) return false;
  auto handover = std::make_shared<Handover>();
  handover->work = std::move(work);
  queue(run_handover, new std::shared_ptr<Handover>(handover), free_handover);
  std::unique_lock hold(handover->lock);
  // Wakes now and then to notice an event loop that has ended meanwhile.
  while (!handover->done) {
    if (handover->done_signal.wait_for(hold, std::chrono::milliseconds(100), [&] { return handover->done; })) break;
    if (closed_) return false;
  }
  return true;
}

void MainThread::post(std::function<void()> work) {
  queue(run_posted, new std::function<void()>(std::move(work)), free_posted);
}

}  // namespace velk::shell
