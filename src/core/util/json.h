#pragma once
// Rows and JSON columns travel as ordered JSON: key order is kept and integers stay
// apart from reals.

#include <nlohmann/json.hpp>

namespace qx {

using Json = nlohmann::ordered_json;

}  // namespace qx
