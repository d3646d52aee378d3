#include "app/window/win/drops.h"

#include <shellapi.h>

#include <cmath>
#include <string>
#include <utility>

#include "platform/text.h"

namespace texmint::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Marks a window that carries the program's drop target.
constexpr wchar_t kRegisteredProperty[] = L"QuillmoorTexmintDropTarget";

class DropTarget final : public ComObject<IDropTarget> {
  public:
    DropTarget(HWND window, std::function<double()> scale, Shell& shell, AssetScope& scope)
        : window_(window), scale_(std::move(scale)), shell_(shell), scope_(scope) {}

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL point,
                                        DWORD* effect) override {
        paths_ = dropped_paths(data);
        entered_ = !paths_.empty();
        if (entered_) {
            shell_.emit("drag-enter", {{"paths", texts()}, {"position", position(point)}});
        }
        return answer(effect);
    }

    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL point, DWORD* effect) override {
        if (entered_) shell_.emit("drag-over", {{"position", position(point)}});
        return answer(effect);
    }

    HRESULT STDMETHODCALLTYPE DragLeave() override {
        if (entered_) shell_.emit("drag-leave", json::object());
        reset();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
        // The data at the drop is what counts, should it differ from the one entered with.
        paths_ = dropped_paths(data);
        if (!paths_.empty()) {
            for (const fs::path& path : paths_) scope_.admit(path);
            shell_.emit("drag-drop", {{"paths", texts()}, {"position", position(point)}});
        }
        const HRESULT result = answer(effect);
        reset();
        return result;
    }

  private:
    HRESULT answer(DWORD* effect) const {
        if (effect != nullptr)
            *effect = entered_ || !paths_.empty() ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        return S_OK;
    }

    // The cursor in CSS pixels of the page, which fills the window's client area.
    json position(POINTL screen) const {
        POINT point{screen.x, screen.y};
        ScreenToClient(window_, &point);
        const double scale = scale_ ? scale_() : 1.0;
        const double factor = scale > 0 ? scale : 1.0;
        return {{"x", std::lround(point.x / factor)}, {"y", std::lround(point.y / factor)}};
    }

    json texts() const {
        json list = json::array();
        for (const fs::path& path : paths_) list.push_back(platform::path_text_lossy(path));
        return list;
    }

    void reset() {
        entered_ = false;
        paths_.clear();
    }

    HWND window_;
    std::function<double()> scale_;
    Shell& shell_;
    AssetScope& scope_;
    std::vector<fs::path> paths_;
    bool entered_ = false;
};

struct Registration {
    IDropTarget* target;
};

void register_one(HWND window, IDropTarget* target) {
    if (GetPropW(window, kRegisteredProperty) != nullptr) return;
    // Whatever was registered there (the web view's own target) gives way.
    RevokeDragDrop(window);
    if (SUCCEEDED(RegisterDragDrop(window, target))) {
        SetPropW(window, kRegisteredProperty, reinterpret_cast<HANDLE>(1));
    }
}

BOOL CALLBACK register_child(HWND child, LPARAM data) {
    register_one(child, reinterpret_cast<Registration*>(data)->target);
    return TRUE;
}

}  // namespace

std::vector<fs::path> dropped_paths(IDataObject* data) {
    std::vector<fs::path> paths;
    if (data == nullptr) return paths;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&format, &medium))) return paths;
    auto* drop = static_cast<HDROP>(medium.hGlobal);
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring name(DragQueryFileW(drop, i, nullptr, 0), L'\0');
        DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size() + 1));
        fs::path path(name);
        if (path.is_absolute()) paths.push_back(std::move(path));
    }
    ReleaseStgMedium(&medium);
    return paths;
}

ComPtr<IDropTarget> make_drop_target(HWND window, std::function<double()> scale, Shell& shell,
                                     AssetScope& scope) {
    return ComPtr<IDropTarget>(new DropTarget(window, std::move(scale), shell, scope));
}

void register_drop_target(HWND window, IDropTarget* target) {
    register_one(window, target);
    Registration registration{target};
    EnumChildWindows(window, register_child, reinterpret_cast<LPARAM>(&registration));
}

}  // namespace texmint::app
