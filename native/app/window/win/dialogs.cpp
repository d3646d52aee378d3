#include "app/window/win/dialogs.h"

#include <shobjidl.h>

#include "app/window/win/com.h"
#include "platform/text.h"
#include "platform/utf16_win.h"

namespace texmint::app {
namespace {

namespace fs = std::filesystem;

std::wstring wide(std::string_view text) {
    return platform::utf8_to_utf16(text);
}

void add_filters(IFileDialog* dialog, const std::vector<FileFilter>& filters) {
    if (filters.empty()) return;
    std::vector<std::wstring> names, patterns;
    for (const FileFilter& filter : filters) {
        names.push_back(wide(filter.name));
        patterns.push_back(filter_pattern(filter.extensions));
    }
    std::vector<COMDLG_FILTERSPEC> specs;
    for (std::size_t i = 0; i < filters.size(); ++i) {
        specs.push_back({names[i].c_str(), patterns[i].c_str()});
    }
    dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
}

ComPtr<IShellItem> shell_item(const fs::path& path) {
    ComPtr<IShellItem> item;
    SHCreateItemFromParsingName(path.c_str(), nullptr, IID_IShellItem,
                                reinterpret_cast<void**>(item.put()));
    return item;
}

// The default path: a folder to start in, and for a save chooser a file name.
void set_default_path(IFileDialog* dialog, const ChooserRequest& request) {
    if (request.default_path.empty()) return;
    const fs::path path = platform::path_from_text(request.default_path);
    std::error_code error;
    const bool folder = fs::is_directory(path, error);
    if (request.kind == ChooserRequest::Kind::kSave && !folder) {
        if (auto parent = shell_item(path.parent_path())) dialog->SetFolder(parent.get());
        dialog->SetFileName(path.filename().c_str());
    } else if (auto item = shell_item(path)) {
        dialog->SetFolder(item.get());
    }
}

std::optional<fs::path> path_of(IShellItem* item) {
    CoTaskString name;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, name.put()))) return std::nullopt;
    return fs::path(std::wstring(name.view()));
}

std::vector<fs::path> chosen_paths(IFileOpenDialog* dialog) {
    std::vector<fs::path> paths;
    ComPtr<IShellItemArray> items;
    if (FAILED(dialog->GetResults(items.put()))) return paths;
    DWORD count = 0;
    items->GetCount(&count);
    for (DWORD i = 0; i < count; ++i) {
        ComPtr<IShellItem> item;
        if (SUCCEEDED(items->GetItemAt(i, item.put()))) {
            if (auto path = path_of(item.get())) paths.push_back(std::move(*path));
        }
    }
    return paths;
}

}  // namespace

std::wstring filter_pattern(const std::vector<std::string>& extensions) {
    if (extensions.empty()) return L"*.*";
    std::wstring pattern;
    for (const std::string& extension : extensions) {
        if (!pattern.empty()) pattern += L';';
        pattern += L"*." + wide(extension);
    }
    return pattern;
}

std::vector<fs::path> run_chooser(HWND owner, const ChooserRequest& request) {
    const bool save = request.kind == ChooserRequest::Kind::kSave;
    ComPtr<IFileDialog> dialog;
    const HRESULT created = CoCreateInstance(
        save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
        save ? IID_IFileSaveDialog : IID_IFileOpenDialog, reinterpret_cast<void**>(dialog.put()));
    if (FAILED(created)) return {};
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
    if (save) {
        options |= FOS_OVERWRITEPROMPT;
    } else {
        options |= FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST;
        if (request.directory) options |= FOS_PICKFOLDERS;
        if (request.multiple) options |= FOS_ALLOWMULTISELECT;
    }
    dialog->SetOptions(options);
    if (!request.title.empty()) dialog->SetTitle(wide(request.title).c_str());
    if (!request.directory) add_filters(dialog.get(), request.filters);
    set_default_path(dialog.get(), request);
    if (FAILED(dialog->Show(owner))) return {};  // cancelled included
    if (!save) {
        if (auto open = dialog.as<IFileOpenDialog>()) return chosen_paths(open.get());
        return {};
    }
    ComPtr<IShellItem> item;
    if (FAILED(dialog->GetResult(item.put()))) return {};
    if (auto path = path_of(item.get())) return {std::move(*path)};
    return {};
}

void run_message_box(HWND owner, const std::string& title, const std::string& message) {
    MessageBoxW(owner, wide(message).c_str(), wide(title).c_str(), MB_OK | MB_ICONINFORMATION);
}

bool run_confirm_box(HWND owner, const ConfirmRequest& request) {
    return MessageBoxW(owner, wide(request.message).c_str(), wide(request.title).c_str(),
                       MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) == IDOK;
}

}  // namespace texmint::app
