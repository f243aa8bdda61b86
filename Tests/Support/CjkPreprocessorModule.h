#pragma once

#include "TestSupport.h"

#include <Basalt/Module.h>

namespace Testing {

// The module that provides the preprocessor of the old image classifiers, opened for as long as the object lives.
// Whatever it made must be gone before.
class CCjkPreprocessorModule {
public:
    CCjkPreprocessorModule() : module(LoadModule(FromUtf8(FOLION_CJK_PREPROCESSOR_FILE))) {}
    CCjkPreprocessorModule(const CCjkPreprocessorModule&) = delete;
    ~CCjkPreprocessorModule() { FreeModule(module); }

private:
    TModuleHandle module;
};

} // namespace Testing
