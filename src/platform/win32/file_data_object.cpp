#include "platform/win32/file_data_object.h"

#include <shlobj.h>

#include <cstring>

#include "platform/win32/com.h"

namespace pakto::win32 {
namespace {

FORMATETC HGlobalFormat(UINT format) {
    return {static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

class FileDataObject : public RefCounted<IDataObject> {
public:
    explicit FileDataObject(std::wstring path) : path_(std::move(path)) {}

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!medium) return E_INVALIDARG;
        const HRESULT offered = QueryGetData(format);
        if (offered != S_OK) return offered;
        UniqueGlobal data = format->cfFormat == CF_HDROP ? DropFilesFor(path_) : CopyDropEffect();
        if (!data) return E_OUTOFMEMORY;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = data.release();  // the caller's, freed by ReleaseStgMedium
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        if (!format) return E_INVALIDARG;
        if (format->cfFormat != CF_HDROP && format->cfFormat != PreferredDropEffectFormat()) return DV_E_FORMATETC;
        if (format->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
        if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        if (out) out->ptd = nullptr;
        return E_NOTIMPL;
    }
    // Targets may leave notes here ("Performed DropEffect"); none is needed, and refusing is allowed.
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override {
        if (direction != DATADIR_GET) return E_NOTIMPL;
        const FORMATETC offered[] = {HGlobalFormat(CF_HDROP), HGlobalFormat(PreferredDropEffectFormat())};
        return SHCreateStdEnumFmtEtc(static_cast<UINT>(std::size(offered)), offered, formats);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    const std::wstring path_;
};

class DropSource : public RefCounted<IDropSource> {
public:
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escapePressed, DWORD keys) override {
        if (escapePressed || (keys & MK_RBUTTON)) return DRAGDROP_S_CANCEL;
        return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

}  // namespace

UINT PreferredDropEffectFormat() {
    static const UINT format = RegisterClipboardFormatW(CFSTR_PREFERREDDROPEFFECT);
    return format;
}

UniqueGlobal DropFilesFor(const std::wstring& path) {
    // the header, then the list of names, each ending in a null, and a null that ends the list
    const std::size_t bytes = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
    UniqueGlobal memory{GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes)};
    if (!memory) return memory;
    const LockedGlobal<std::byte> locked{memory.get()};
    if (!locked.get()) return {};
    DROPFILES header{};
    header.pFiles = sizeof(DROPFILES);
    header.fWide = TRUE;
    std::memcpy(locked.get(), &header, sizeof header);
    std::memcpy(locked.get() + sizeof header, path.c_str(), path.size() * sizeof(wchar_t));
    return memory;
}

UniqueGlobal CopyDropEffect() {
    UniqueGlobal memory{GlobalAlloc(GMEM_MOVEABLE, sizeof(DWORD))};
    if (!memory) return memory;
    const LockedGlobal<DWORD> locked{memory.get()};
    if (!locked.get()) return {};
    *locked.get() = DROPEFFECT_COPY;
    return memory;
}

UniqueComPtr<IDataObject> MakeFileDataObject(const std::wstring& path) {
    return MakeComObject<FileDataObject>(path);
}

DWORD DragFile(const std::wstring& path) {
    const OleForThisThread ole;
    if (!ole.Ready()) return DROPEFFECT_NONE;
    const auto data = MakeFileDataObject(path);
    const auto source = MakeComObject<DropSource>();
    DWORD effect = DROPEFFECT_NONE;
    if (DoDragDrop(data.get(), source.get(), DROPEFFECT_COPY, &effect) != DRAGDROP_S_DROP) return DROPEFFECT_NONE;
    return effect;
}

}  // namespace pakto::win32
