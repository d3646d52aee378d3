#include "app/window/gtk/dialogs.h"

#include <utility>

#include "app/window/dialog_requests.h"

namespace texmint::app {
namespace {

using ChooserDone = std::function<void(std::vector<std::filesystem::path>)>;

GtkFileChooserAction action_for(const ChooserRequest& request) {
    if (request.kind == ChooserRequest::Kind::kSave) return GTK_FILE_CHOOSER_ACTION_SAVE;
    return request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
    for (const FileFilter& wanted : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, wanted.name.c_str());
        for (const std::string& extension : wanted.extensions) {
            gtk_file_filter_add_pattern(filter, case_insensitive_glob(extension).c_str());
        }
        gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    }
}

void set_default_path(GtkFileChooser* chooser, const ChooserRequest& request) {
    // Without a path of the page's choosing, start at home rather than in the list of
    // recent files, which never holds folders.
    if (request.default_path.empty()) {
        gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
        return;
    }
    const std::filesystem::path path(request.default_path);
    if (request.kind == ChooserRequest::Kind::kSave && !std::filesystem::is_directory(path)) {
        if (path.has_parent_path()) {
            gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
        }
        gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
    } else {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
    }
}

std::vector<std::filesystem::path> chosen_files(GtkFileChooser* chooser) {
    std::vector<std::filesystem::path> paths;
    GSList* names = gtk_file_chooser_get_filenames(chooser);
    for (GSList* item = names; item != nullptr; item = item->next) {
        paths.emplace_back(static_cast<char*>(item->data));
    }
    g_slist_free_full(names, g_free);
    return paths;
}

void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer user_data) {
    auto* done = static_cast<ChooserDone*>(user_data);
    std::vector<std::filesystem::path> paths;
    if (response == GTK_RESPONSE_ACCEPT) paths = chosen_files(GTK_FILE_CHOOSER(dialog));
    (*done)(std::move(paths));
    delete done;
    g_object_unref(dialog);
}

}  // namespace

void open_file_chooser(GtkWindow* parent, const ChooserRequest& request, ChooserDone done) {
    const bool save = request.kind == ChooserRequest::Kind::kSave;
    GtkFileChooserNative* native =
        gtk_file_chooser_native_new(request.title.empty() ? nullptr : request.title.c_str(), parent,
                                    action_for(request), save ? "_Save" : "_Open", "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    gtk_file_chooser_set_select_multiple(chooser, request.multiple && !save);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, save);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    add_filters(chooser, request.filters);
    set_default_path(chooser, request);
    g_signal_connect(native, "response", G_CALLBACK(on_chooser_response),
                     new ChooserDone(std::move(done)));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

void open_message_box(GtkWindow* parent, const std::string& title, const std::string& message,
                      std::function<void()> done) {
    GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                            GTK_BUTTONS_OK, "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(box), title.c_str());
    g_signal_connect_data(
        box, "response", G_CALLBACK(+[](GtkDialog* dialog, gint, gpointer user_data) {
            (*static_cast<std::function<void()>*>(user_data))();
            gtk_widget_destroy(GTK_WIDGET(dialog));
        }),
        new std::function<void()>(std::move(done)),
        [](gpointer owned, GClosure*) { delete static_cast<std::function<void()>*>(owned); },
        GConnectFlags{});
    gtk_widget_show(box);
}

void open_confirm_box(GtkWindow* parent, const ConfirmRequest& request,
                      std::function<void(bool)> done) {
    GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                            GTK_BUTTONS_NONE, "%s", request.message.c_str());
    gtk_window_set_title(GTK_WINDOW(box), request.title.c_str());
    gtk_dialog_add_button(GTK_DIALOG(box), "_Cancel", GTK_RESPONSE_CANCEL);
    // Its first letter is the button's access key (Alt+A for "Add Folder").
    const std::string accept = "_" + request.accept;
    gtk_dialog_add_button(GTK_DIALOG(box), accept.c_str(), GTK_RESPONSE_ACCEPT);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_CANCEL);
    using Done = std::function<void(bool)>;
    g_signal_connect_data(
        box, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer user_data) {
            (*static_cast<Done*>(user_data))(response == GTK_RESPONSE_ACCEPT);
            gtk_widget_destroy(GTK_WIDGET(dialog));
        }),
        new Done(std::move(done)),
        [](gpointer owned, GClosure*) { delete static_cast<Done*>(owned); }, GConnectFlags{});
    gtk_widget_show(box);
}

}  // namespace texmint::app
