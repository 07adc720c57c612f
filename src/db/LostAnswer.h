#pragma once
// Telling a refusal from a lost answer: a server that refuses a statement has
// not run it, but when the connection breaks or its operation is cancelled,
// a statement already sent may have run while its answer never came.

#include <exception>

namespace brenka {

// Whether error says that the connection broke, was broken off from this
// side (Connection::Cancel), or that the server cancelled the operation or
// shut the connection or the database down.
bool IsLostAnswer(const std::exception& error);

} // namespace brenka
