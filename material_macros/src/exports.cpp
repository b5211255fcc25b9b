// The functions the Rust shim calls, one per derive in the order the shim declares them. Each
// runs its entry point under serve_c: no exception leaves, and the answer's buffer is released
// by velk_host_free.
#include "material_macros/src/lib.hpp"
#include "platform/host/serve.hpp"

extern "C" {

velk_host_status velk_material_macros_derive_shader_label(const std::uint8_t* input,
                                                          std::size_t size,
                                                          velk_host_buffer* out) noexcept {
  return velk::host::serve_c(input, size, velk::answer_shader_label, out);
}

velk_host_status velk_material_macros_derive_draw_function_label(const std::uint8_t* input,
                                                                 std::size_t size,
                                                                 velk_host_buffer* out) noexcept {
  return velk::host::serve_c(input, size, velk::answer_draw_function_label, out);
}

} // extern "C"
