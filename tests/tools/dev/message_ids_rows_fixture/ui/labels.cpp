/*
 * Looks up ids kept in table rows beside numbers that are not ids. Draw reaches them by column, by
 * member and by loop, and ends with m_dwTip, which Remember sets.
 */
#include "ui/labels.h"

namespace {
// Rows of numbers: only their first column is a message id.
const int kBoxes[2][3] = {{850, 16, 40}, {851, 16, 76}};
// Choices a row leaves out are zero: the second row's messages are 822, 0 and 0.
constexpr SRow kRows[] = {
    {1, 810, 811, {{820, 0}, {821, 1}}},
    {2, 812, 813, {{822, 0}}},
};
const struct {
    int x;
    DWORD text;
} kMarks[] = {{5, 830}, {6, 831}};
struct SNamed {
    int left;
    DWORD title;
};
constexpr SNamed kNamed[] = {{.left = 3, .title = 840}, {.left = 4, .title = 841}};
}  // namespace

void CLabels::Draw(int key)
{
    const int labels[2][3] = {{39, 16, 16}, {40, 16, 76}};
    for (const auto& label : labels) FormatGameMessage(static_cast<DWORD>(label[0]));
    FormatGameMessage(kBoxes[key][0]);
    FormatGameMessage(kRows[key].caption);
    const SRow& row = kRows[key];
    FormatGameMessage(row.tip);
    for (const SRow& r : kRows)
        for (int c = 0; c < 3; ++c) FormatGameMessage(r.choices[c].message);
    for (const auto& mark : kMarks) FormatGameMessage(mark.text);
    FormatGameMessage(kNamed[key].title);
    FormatGameMessage(m_dwTip);
}

// Any non-zero value selects 861, and 0 selects 862.
void CLabels::Remember(int which) { m_dwTip = which ? 861 : 862; }
