#pragma once
// Projects of random rows for the tests that compare whole outputs.
#include "project/ProjectFile.h"

namespace kalmeto::test {

// A project of random rows on every page, the same for the same seed:
// categories (and rows without one), unforeseen costs, by-products, any
// batch period.
ProjectImage GeneratedProject(unsigned seed);

}  // namespace kalmeto::test
