#pragma once

// Marks what a shared library offers to its callers. Every other symbol is hidden.
#define BSL_EXPORT __attribute__((visibility("default")))
