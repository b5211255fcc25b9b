#include "platform/host/serve.hpp"

#include "platform/host/panic.hpp"
#include "platform/host/wire.hpp"

#include <algorithm>
#include <exception>
#include <new>
#include <string>

namespace velk::host {

namespace {

Answer panic_answer(std::string_view message) {
  return {velk_host_panic, std::vector<std::uint8_t>(message.begin(), message.end())};
}

Answer run(std::span<const std::uint8_t> input, Entry entry) {
  auto decoded = decode_input(input);
  if (auto* error = std::get_if<DecodeError>(&decoded)) {
    return panic_answer("velk: the shim sent a malformed token stream (" + error->what +
                        " at byte " + std::to_string(error->offset) + ")");
  }
  DecodedInput& item = std::get<DecodedInput>(decoded);
  return {velk_host_tokens, encode_answer(entry(std::move(item.stream)), item.trees)};
}

} // namespace

Answer serve(std::span<const std::uint8_t> input, Entry entry) noexcept {
  // Panic derives from std::runtime_error, so its what() is its message: the order of the
  // handlers only documents which case is meant.
  try {
    return run(input, entry);
  } catch (const Panic& panic) {
    return panic_answer(panic.what());
  } catch (const std::exception& exception) {
    return panic_answer(exception.what());
  } catch (...) {
    return panic_answer(unknown_exception_message);
  }
  // A message that cannot be allocated escapes a handler as bad_alloc and ends in
  // std::terminate through noexcept; there is nothing better to do with no memory left.
}

velk_host_status serve_c(const std::uint8_t* input, std::size_t size, Entry entry,
                         velk_host_buffer* out) noexcept {
  const Answer answer = serve({input, input == nullptr ? 0 : size}, entry);
  *out = {nullptr, 0};
  if (answer.bytes.empty()) return answer.status;
  auto* data = new (std::nothrow) std::uint8_t[answer.bytes.size()];
  if (data == nullptr) return velk_host_out_of_memory;
  std::copy(answer.bytes.begin(), answer.bytes.end(), data);
  *out = {data, answer.bytes.size()};
  return answer.status;
}

} // namespace velk::host

extern "C" void velk_host_free(velk_host_buffer buffer) {
  delete[] buffer.data;
}
