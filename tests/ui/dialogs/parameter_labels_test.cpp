// Every parameter a dialog shows beside "Label = " carries the parameter
// table's label there, so that messages, lists and help name it as the
// dialog does.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <map>

#include "model/parameters.h"
#include "ui_fixture.h"

using namespace sporavel;
using namespace sporavel::desktop;
using sporavel::testing::MainWindowTest;

namespace {

// The text at the left of field `id` on the same line, without " = " or ":".
QString labelOf(LayoutDialog& d, int id) {
    QLineEdit* field = d.edit(id);
    if (!field) return {};
    const QRect f = field->geometry();
    QLabel* best = nullptr;
    for (QLabel* label : d.findChildren<QLabel*>()) {
        const QRect r = label->geometry();
        if (r.right() > f.left() || r.center().y() < f.top() || r.center().y() > f.bottom()) continue;
        if (!best || r.right() > best->geometry().right()) best = label;
    }
    if (!best) return {};
    QString text = best->text().trimmed();
    if (text.endsWith('=') || text.endsWith(':')) text.chop(1);
    return text.trimmed();
}

}  // namespace

class ParameterLabels : public MainWindowTest {};

TEST_F(ParameterLabels, EveryDialogFieldCarriesTheTablesLabel) {
    std::map<int, const ParameterRow*> fields;  // dialog field -> row
    for (const ParameterRow& row : parameterRows())
        if (row.dialogField != 0) fields[row.dialogField] = &row;
    ASSERT_FALSE(fields.empty());
    // The characteristics, life cycle, damage, length of season and economics dialogs.
    for (int dialog : {110, 113, 117, 119, 121}) {
        withDialog(dialog, [&](LayoutDialog& d) {
            for (auto it = fields.begin(); it != fields.end();) {
                if (!d.edit(it->first)) {
                    ++it;
                    continue;
                }
                EXPECT_EQ(labelOf(d, it->first).toStdString(), it->second->label) << it->second->name;
                it = fields.erase(it);
            }
            press(d, 2);
        });
    }
    for (const auto& [id, row] : fields) ADD_FAILURE() << row->name << ": no dialog shows field " << id;
}
