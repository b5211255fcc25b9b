#pragma once

#include <cstddef>
#include <cstdint>

// The C ABI between the Rust shim and this library. Everything here is plain C: no exception
// and no C++ type crosses it. Memory that this library hands out is released only by
// velk_host_free, in this library; the shim's own memory never reaches here except as input
// that is read during the call and not kept.
extern "C" {

// A byte buffer that this library allocated. data is null exactly when size is 0.
struct velk_host_buffer {
  std::uint8_t* data;
  std::size_t size;
};

// What an entry function's status says about its output buffer.
enum velk_host_status : std::int32_t {
  velk_host_tokens = 0,        // the buffer holds the answer, an encoded token stream
  velk_host_panic = 1,         // the buffer holds the UTF-8 message of a panic
  velk_host_out_of_memory = 2, // the answer could not be copied out; the buffer is empty
};

// Releases a buffer handed out by an entry function. A buffer of size 0 may be passed too.
void velk_host_free(velk_host_buffer buffer);

} // extern "C"
