// JSON form of bridge messages and values (Jansson underneath).
//
// Outgoing: {"calling_method_name": name, "calling_method_params": params} written compact with
// every non-ASCII character escaped as \uXXXX; the params key is left out when the params are
// null, and inside them null values are left out.
// Incoming: JSON values become bridge values: objects dictionaries, arrays arrays, texts texts,
// true "1", false "0", integers their decimal digits, reals their six-significant-digit form,
// null a null value.
#pragma once

#include <jansson.h>

#include <string>

#include "bridge/bridge_value.h"

// The JSON text of an outgoing message; empty when the name is empty or not valid UTF-8.
std::string encodeBridgeMessage(const std::string& name, const BridgeValue& params);

// The bridge value of a decoded JSON value (null pointer: a null value).
BridgeValue bridgeValueFromJson(const json_t* json);
