#pragma once

// Paths compared component by component, as Rust's `Path` orders them on Unix: a root, then the
// names between separators. Repeated separators and a trailing one make no component, and
// neither does a `.` anywhere but at the very start of a relative path; `..` is a component of
// its own and nothing is resolved, so two different spellings of one file through `..` or a
// symbolic link stay different.

#include <string_view>

namespace velk {

// <0, 0 or >0 as `left` orders before, with or after `right`.
int compare_path_components(std::string_view left, std::string_view right);

// The order of manifest paths in the manifest cache. Transparent: a lent path (string_view)
// looks up an owned key without a copy.
struct PathComponentLess {
  using is_transparent = void;
  bool operator()(std::string_view left, std::string_view right) const {
    return compare_path_components(left, right) < 0;
  }
};

} // namespace velk
