#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "ui/main_form_design.h"

namespace pakto {
namespace {

const ControlDesign* Find(const FormDesign& form, int id) {
    for (const auto& control : form.controls)
        if (control.id == id) return &control;
    return nullptr;
}

// Faults a slip in the design table would cause: a control outside its parent, two controls with one
// identifier, or a gap or repeat in a tab order.
TEST(MainFormDesign, ControlsFitTheirParentsAndTabOrdersAreComplete) {
    const auto& form = MainFormDesign();
    std::set<int> ids;
    std::map<int, std::vector<int>> tabOrders;
    for (const auto& control : form.controls) {
        EXPECT_TRUE(ids.insert(control.id).second) << control.name;
        const ControlDesign* parent = control.parentId ? Find(form, control.parentId) : nullptr;
        const int width = parent ? parent->bounds.width : form.clientWidth;
        const int height = parent ? parent->bounds.height : form.clientHeight;
        EXPECT_GE(control.bounds.left, 0) << control.name;
        EXPECT_LE(control.bounds.left + control.bounds.width, width) << control.name;
        EXPECT_LE(control.bounds.top + control.bounds.height, height) << control.name;
        if (control.tabOrder >= 0) tabOrders[control.parentId].push_back(control.tabOrder);
    }
    // the 21 components less the non-visual zip engine, and the archive's handle
    EXPECT_EQ(form.controls.size(), 21u);
    for (auto& [parent, orders] : tabOrders) {
        std::sort(orders.begin(), orders.end());
        for (int i = 0; i < static_cast<int>(orders.size()); ++i) EXPECT_EQ(orders[i], i) << "parent " << parent;
    }
    EXPECT_EQ(tabOrders[0].size(), 8u);
    EXPECT_EQ(tabOrders[kIdPanel].size(), 8u);
}

}  // namespace
}  // namespace pakto
