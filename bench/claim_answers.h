#pragma once

// Backend answers of many claims of one line for the benchmark programs.

#include "core/utils/json.h"

#include <initializer_list>
#include <string>

namespace bench_answers {

inline Json rowOf(std::initializer_list<const char *> cells)
{
    Json row = Json::array();
    for (const char *cell : cells)
        row.push_back(cell);
    return row;
}

// One claim shaped like the record's own map form, with realistic sizes:
// texts of a few words, two rows in each list.
inline Json claimMap(const Json &shape, int index)
{
    Json map = Json::object();
    for (const auto &[key, value] : shape.items()) {
        if (key == "_id" || key == "claim_no")
            map[key] = "CL/2026/" + std::to_string(100000 + index);
        else if (value.is_string())
            map[key] = key + " value " + std::to_string(index % 97);
        else if (value.is_boolean())
            map[key] = index % 3 == 0;
        else if (value.is_number_float())
            map[key] = 1000.5 * (index % 50);
        else if (value.is_array())
            map[key] = Json::array(
                {rowOf({"Ravi Kulkarni", "Hospital Tab", "01/12/2026", "10:15", "active", "", "", "Admin"}),
                 rowOf({"Meena Iyer", "Insured Tab", "02/12/2026", "11:40", "active", "", "", "Admin"})});
        else
            map[key] = 9800000000LL + index;
    }
    return map;
}

} // namespace bench_answers

// The JSON text of a list of `count` claims of one line.
template <typename Record>
std::string claimAnswerText(int count)
{
    const Json shape = Record().toMap();
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back(bench_answers::claimMap(shape, i));
    return list.dump();
}
