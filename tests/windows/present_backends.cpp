/*
 * Turns a backend name into a presenter by exact, case-sensitive comparison; the caller owns the
 * result and must call init on it before presenting.
 */
#include "present_backends.h"

#include "present/d3d11_presenter.h"
#include "raster/expand_kernels.h"

namespace quillmoor::test {

std::unique_ptr<Presenter> createPresenter(const std::wstring& backend) {
    if (backend == L"gdi") return createGdiPresenter(expandKernelFunction(2));
    if (backend == L"d3d11") return createD3D11Presenter();
    if (backend == L"d3d11-10_0") {
        D3D11DeviceChoice choice;
        choice.featureLevels = {D3D_FEATURE_LEVEL_10_0};
        return createD3D11Presenter(choice);
    }
    return nullptr;
}

}  // namespace quillmoor::test
