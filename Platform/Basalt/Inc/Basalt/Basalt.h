#pragma once

// The part of the foundation library that nearly every source needs.
#include <Basalt/Archive.h>
#include <Basalt/Conversions.h>
#include <Basalt/Geometry.h>
#include <Basalt/ObjectFactory.h>
