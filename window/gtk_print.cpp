// The print of a window's page through WebKit's print operation: the report's paper as GTK's page
// setup, a print to a file without the dialog, and the operation kept alive until its print ends.
#include "window/gtk_print.hpp"

#include <memory>

namespace velk::shell {
namespace {

struct Ending {
  std::function<void(const std::string&)> done;
  bool told = false;
};

void tell(Ending& ending, const std::string& failure) {
  if (ending.told) return;
  ending.told = true;
  if (ending.done) ending.done(failure);
}

void on_failed(WebKitPrintOperation*, GError* error, gpointer data) {
  tell(*static_cast<Ending*>(data),
       error != nullptr && error->message != nullptr ? error->message : "the print failed");
}

void on_finished(WebKitPrintOperation*, gpointer data) { tell(*static_cast<Ending*>(data), ""); }

void forget_ending(gpointer data, GClosure*) { delete static_cast<Ending*>(data); }

}  // namespace

GtkPageSetup* new_page_setup(const PageSetupValues& values) {
  GtkPageSetup* setup = gtk_page_setup_new();
  const std::string name(values.paper_name);
  GtkPaperSize* paper = gtk_paper_size_new(name.c_str());
  // The web view draws nothing on a page turned on its side unless it writes a PDF of its own, and
  // the print dialog does not ask it to (Print to File included): those pages came out blank. So a
  // report on its side asks for upright paper as wide as the paper is long, under the paper's own name.
  if (values.landscape) {
    GtkPaperSize* wide = gtk_paper_size_new_custom(name.c_str(), gtk_paper_size_get_display_name(paper),
                                                   values.height_mm, values.width_mm, GTK_UNIT_MM);
    gtk_paper_size_free(paper);
    paper = wide;
  }
  gtk_page_setup_set_paper_size(setup, paper);
  gtk_paper_size_free(paper);
  gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
  gtk_page_setup_set_top_margin(setup, values.margin_mm, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup, values.margin_mm, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(setup, values.margin_mm, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup, values.margin_mm, GTK_UNIT_MM);
  return setup;
}

void run_print(WebKitPrintOperation* operation, GtkWindow* parent, const std::optional<PrintPage>& page,
               const PrintToFile* to_file) {
  if (page) {
    GtkPageSetup* setup = new_page_setup(page_setup_values(*page));
    webkit_print_operation_set_page_setup(operation, setup);
    g_object_unref(setup);
  }
  if (to_file != nullptr) {
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(to_file->pdf.c_str(), nullptr, &error);
    if (uri == nullptr) {
      const std::string why = error != nullptr ? error->message : "the file has no address";
      if (error != nullptr) g_error_free(error);
      if (to_file->done) to_file->done(why);
      return;
    }
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    webkit_print_operation_set_print_settings(operation, settings);
    g_object_unref(settings);
    // One record per print, shared by the two signals and freed with the first handler.
    auto* ending = new Ending{to_file->done};
    g_signal_connect_data(operation, "failed", G_CALLBACK(on_failed), ending, forget_ending, GConnectFlags{});
    g_signal_connect(operation, "finished", G_CALLBACK(on_finished), ending);
  }
  // The operation lives until its print has ended, however the web view lets go of it.
  g_object_ref(operation);
  const gulong release = g_signal_connect(operation, "finished", G_CALLBACK(g_object_unref), nullptr);
  if (to_file != nullptr) {
    webkit_print_operation_print(operation);
    return;
  }
  if (webkit_print_operation_run_dialog(operation, parent) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL &&
      g_signal_handler_is_connected(operation, release)) {
    g_signal_handler_disconnect(operation, release);
    g_object_unref(operation);
  }
}

}  // namespace velk::shell
