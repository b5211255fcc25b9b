#include "macro_utils/src/velk_manifest/path_components.hpp"

#include <cstdint>

namespace velk {

namespace {

// In the order of Rust's `Component` enum, which decides between components of different kinds.
enum class ComponentKind : std::uint8_t { RootDir, CurDir, ParentDir, Normal };

struct Component {
  ComponentKind kind;
  std::string_view name; // Normal only
};

// Walks a path's components without allocating.
class Components {
public:
  explicit Components(std::string_view path) : rest_(path) {
    if (!rest_.empty() && rest_.front() == '/') {
      pending_root_ = true;
    } else if (rest_ == "." || rest_.starts_with("./")) {
      // A leading `.` of a relative path is the one `.` that counts.
      pending_cur_dir_ = true;
      rest_.remove_prefix(1);
    }
  }

  // False at the end.
  bool next(Component& out) {
    if (pending_root_) {
      pending_root_ = false;
      out = {ComponentKind::RootDir, {}};
      return true;
    }
    if (pending_cur_dir_) {
      pending_cur_dir_ = false;
      out = {ComponentKind::CurDir, {}};
      return true;
    }
    for (;;) {
      while (!rest_.empty() && rest_.front() == '/')
        rest_.remove_prefix(1);
      if (rest_.empty()) return false;
      const std::size_t end = rest_.find('/');
      const std::string_view name = rest_.substr(0, end);
      rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end);
      if (name == ".") continue;
      out = {name == ".." ? ComponentKind::ParentDir : ComponentKind::Normal, name};
      return true;
    }
  }

private:
  std::string_view rest_;
  bool pending_root_ = false;
  bool pending_cur_dir_ = false;
};

int compare(const Component& left, const Component& right) {
  if (left.kind != right.kind) return left.kind < right.kind ? -1 : 1;
  if (left.kind != ComponentKind::Normal) return 0;
  // Byte order, as Rust compares OsStr: string_view::compare uses char_traits<char>, whose
  // compare is unsigned (memcmp) for char.
  return left.name.compare(right.name);
}

} // namespace

int compare_path_components(std::string_view left, std::string_view right) {
  // The common case in the cache: the same spelling.
  if (left == right) return 0;
  Components left_components(left);
  Components right_components(right);
  for (;;) {
    Component left_component;
    Component right_component;
    const bool has_left = left_components.next(left_component);
    const bool has_right = right_components.next(right_component);
    if (!has_left || !has_right) return has_left == has_right ? 0 : (has_left ? 1 : -1);
    if (const int order = compare(left_component, right_component); order != 0) return order;
  }
}

} // namespace velk
