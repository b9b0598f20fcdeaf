#pragma once
// The presenters that the presenter tests build by name.
#include <memory>
#include <string>

#include "present/presenter.h"

namespace quillmoor::test {

// "gdi" (optimised kernel), "d3d11", "d3d11-10_0" (feature level 10_0 only); null for other names.
std::unique_ptr<Presenter> createPresenter(const std::wstring& backend);

}  // namespace quillmoor::test
