#include "platform/uClipboard.h"

namespace kv {

bool THeadlessClipboard::SetData(const std::string& format, const std::vector<uint8_t>& data) {
  if (FailNextSet) {
    FailNextSet = false;
    return false;
  }
  Content.clear();
  Content[format] = data;
  return true;
}

bool THeadlessClipboard::HasFormat(const std::string& format) const {
  return Content.count(format) != 0;
}

std::optional<std::vector<uint8_t>> THeadlessClipboard::GetData(const std::string& format) const {
  const auto it = Content.find(format);
  if (it == Content.end()) return std::nullopt;
  return it->second;
}

} // namespace kv
