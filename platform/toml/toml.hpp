#pragma once

// The one header a user of the reader needs: parse, Document, Table, Item and the value types.
#include "platform/toml/datetime.hpp"
#include "platform/toml/document.hpp"
