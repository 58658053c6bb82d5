// How the engine's fallible operations answer: a value, or the problem that kept it from
// being made. A problem carries the operator's text and a kind that tells callers whether
// waiting may help (a database that does not answer) or not (a refusal, bad input).
#pragma once

#include <QString>

#include <utility>
#include <variant>

struct Problem {
    enum class Kind {
        kFailed,       // it went wrong; trying the same again will most likely fail again
        kNotAnswering, // the other side did not answer in time or cannot be reached: it may
                       // answer later
        kCancelled,    // the tool itself ended the wait (shut-down, STOP)
    };

    QString text; // one line in the tool's own words, never a password
    Kind kind = Kind::kFailed;

    static Problem Failed(QString text) { return {std::move(text), Kind::kFailed}; }
    static Problem NotAnswering(QString text) { return {std::move(text), Kind::kNotAnswering}; }
    static Problem Cancelled(QString text) { return {std::move(text), Kind::kCancelled}; }

    bool IsNotAnswering() const { return kind == Kind::kNotAnswering; }
    bool operator==(const Problem&) const = default;
};

// A value of T, or a Problem. Results must be looked at: dropping one loses the problem.
template <typename T> class [[nodiscard]] Expected {
public:
    Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Expected(Problem problem) : state_(std::in_place_index<1>, std::move(problem)) {}

    bool HasValue() const { return state_.index() == 0; }
    explicit operator bool() const { return HasValue(); }

    T& operator*() & { return std::get<0>(state_); }
    const T& operator*() const& { return std::get<0>(state_); }
    T&& operator*() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &std::get<0>(state_); }
    const T* operator->() const { return &std::get<0>(state_); }

    const Problem& Error() const { return std::get<1>(state_); }

private:
    std::variant<T, Problem> state_;
};

// An operation that makes no value: success, or a Problem.
template <> class [[nodiscard]] Expected<void> {
public:
    Expected() = default;
    Expected(Problem problem) : problem_(std::move(problem)), failed_(true) {}

    bool HasValue() const { return !failed_; }
    explicit operator bool() const { return HasValue(); }
    const Problem& Error() const { return problem_; }

private:
    Problem problem_;
    bool failed_ = false;
};
