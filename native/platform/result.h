// Results as values: a value or the user's words for why there is none.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace texmint {

// The error side of a Result: one human-readable sentence.
struct Error {
    std::string message;
};

inline Error make_error(std::string message) {
    return Error{std::move(message)};
}

template <class T>
class Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(state_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(state_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(state_));
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const std::string& error() const {
        assert(!ok());
        return std::get<1>(state_).message;
    }
    // The error, to pass on as another Result's.
    Error failure() const { return Error{error()}; }

  private:
    std::variant<T, Error> state_;
};

// A Result with nothing to carry on success.
struct Done {};
using Status = Result<Done>;

}  // namespace texmint
