#pragma once
// The twelve pick lists: the entry field each one fills and the category of
// data_tbl that holds its standard values.

#include <array>
#include <string_view>

namespace store {

struct PickList {
    std::string_view field;    // the entry field it fills
    std::string_view category; // List_Update value and heading
    int maxLength;             // longest value the list's editor accepts
};

inline constexpr std::array<PickList, 12> kPickLists{{
    {"Obverse_Design", "Obverse Design", 40},
    {"Obverse_Legend", "Obverse Legend", 40},
    {"Country", "Country", 40},
    {"Reverse_Design", "Reverse Design", 40},
    {"Reverse_Legend", "Reverse Legend", 40},
    {"Edge", "Edge", 40},
    {"Denomination", "Denomination", 15},
    {"Metal", "Metal", 15},
    {"Shape", "Shape", 15},
    {"Mint", "Mint", 15},
    {"Condition", "Condition", 15},
    {"Mintage", "Mintage", 15},
}};

constexpr const PickList* pickListFor(std::string_view field)
{
    for (const PickList& pl : kPickLists)
        if (pl.field == field)
            return &pl;
    return nullptr;
}

} // namespace store
