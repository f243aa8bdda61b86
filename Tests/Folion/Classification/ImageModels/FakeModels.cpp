/*
 * Registers the fake body and both preprocessors under fixed names, through constants set up
 * during static initialization.
 */
#include "FakeModels.h"

namespace Testing {

namespace {

const auto bodyRegistration = RegisterClass<CFakeBody>(L"Testing.FakeBody");
const auto marginRegistration = RegisterClass<CMarginPreprocessor>(L"Testing.MarginPreprocessor");
const auto plainRegistration = RegisterClass<CPlainPreprocessor>(L"Testing.PlainPreprocessor");

} // namespace

} // namespace Testing
