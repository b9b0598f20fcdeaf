#pragma once
// The Direct3D 11 presenter built with other device choices than the
// program's: a shorter list of feature levels, or a stand-in for device
// creation that can watch or refuse each attempt; and its swap chain's shape.
#include <d3d11.h>
#include <dxgi1_2.h>

#include <functional>
#include <memory>
#include <vector>

#include "present/presenter.h"

namespace quillmoor {

// The arguments and result of D3D11CreateDevice.
using CreateDeviceFn = std::function<HRESULT(IDXGIAdapter*, D3D_DRIVER_TYPE, HMODULE, UINT, const D3D_FEATURE_LEVEL*,
                                             UINT, UINT, ID3D11Device**, D3D_FEATURE_LEVEL*, ID3D11DeviceContext**)>;

struct D3D11DeviceChoice {
    // Offered to device creation, best first.
    std::vector<D3D_FEATURE_LEVEL> featureLevels{D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0,
                                                 D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0};
    // Called instead of the D3D11CreateDevice of d3d11.dll when set.
    CreateDeviceFn createDevice;
};

std::unique_ptr<Presenter> createD3D11Presenter(const D3D11DeviceChoice& choice);

// The presenter's swap chain: two flip-model BGRA buffers, unscaled, sizes at least 1.
DXGI_SWAP_CHAIN_DESC1 flipSwapChainDesc(int32_t width, int32_t height, UINT flags);

}  // namespace quillmoor
