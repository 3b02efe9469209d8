#pragma once
// The dark tool-tip rule that every toolkit widget's style sheet carries.

namespace qv {

inline constexpr char tooltip_style_sheet[] =
    "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}";

}  // namespace qv
