#include "present_backends.h"

#include "raster/expand_kernels.h"

namespace quillmoor::test {

std::unique_ptr<Presenter> createPresenter(const std::wstring& backend) {
    if (backend == L"gdi") return createGdiPresenter(expandKernelFunction(2));
    return nullptr;
}

}  // namespace quillmoor::test
