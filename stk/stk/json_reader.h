#pragma once
// A small, forgiving JSON reader. It never reports an error: whatever the text holds, the caller
// gets a value (null for text it does not recognise) and looks for the members it knows.
//
// Whitespace outside quoted stretches is removed first, then the text is read by position; the
// kind of each value follows its first characters; the end of an object or array is found by
// counting braces or brackets outside strings. Strings and keys are decoded (\" \\ \/ \b \f \n
// \r \t and \uXXXX, surrogate pairs into UTF-8; a lone surrogate keeps its three-byte form, which
// the writer turns back into \uXXXX). Objects keep duplicate keys in text order. Text after the
// first value is ignored. Containers nested deeper than max_depth read as null.
//
// The lower-level functions read one value at `position` of a text whose whitespace was removed
// as `interpret` does, and move `position` past what they read. They never read outside the view.
#include <stk/json.h>
#include <stk/text.h>
#include <stk/view.h>

#include <cstdint>

namespace stk::json {

constexpr int max_depth = 1000;

value interpret(stk::string text);

// The type code (stk::json::kind) that a text's first characters announce.
std::uint8_t get_type(stk::string sample);

value interpret_value(view<char> text, std::uint64_t& position);
// `position` at the opening double quote. A string without its closing quote reads as "" and
// moves `position` to the end of the view.
value interpret_string(view<char> text, std::uint64_t& position);
// The run of characters + - . 0-9 e E: a double when it holds a point or an exponent, otherwise
// a 64-bit integer (a double beyond that range); a run without digits reads as the integer 0.
value interpret_number(view<char> text, std::uint64_t& position);
value interpret_boolean(view<char> text, std::uint64_t& position);
// `position` at the opening bracket, `end` the index of the closing one (default: the last character).
value interpret_array(view<char> text, std::uint64_t& position, std::uint64_t end);
value interpret_array(view<char> text, std::uint64_t& position);
// `position` at the opening brace (or just after it), `end` the index of the closing brace;
// an `end` of 0 means the last character.
value interpret_object(view<char> text, std::uint64_t& position, std::uint64_t end);
value interpret_object(view<char> text, std::uint64_t& position);

}  // namespace stk::json
