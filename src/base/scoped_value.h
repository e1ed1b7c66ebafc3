// A setting of the run changed for one scope: the guard puts the old value back when the scope ends, on every
// way out of it.
#pragma once

// Sets a place to a value for the lifetime of the guard.
template <class T>
struct ScopedValue {
    T& place;
    T saved;
    ScopedValue(T& where, T value) : place(where), saved(where) { place = value; }
    ~ScopedValue() { place = saved; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;
};
