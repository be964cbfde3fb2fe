/*
 * Sends hand-made mouse events to the viewport of the change list and checks what a row drag does
 * to order, KPIs, selection and scrolling. A test opens a window with a generated list, presses on
 * a row's handle, moves with the left button held and releases. A move only schedules the reorder,
 * so the tests either wait until no step is pending or release first to cancel it. The pointer
 * helpers work through window_, so a window must be open before they are called.
 */
#include "phase_window_fixture.h"

#include "reports/phase/change_format.h"
#include "reports/phase/change_list_csv.h"
#include "reports/phase/phase_plan.h"

#include <QFrame>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

namespace zal::test {
namespace {

namespace pw = phase_window;

class PhaseDragTest : public PhaseWindowTest {
protected:
    pw::CompareModelsReportWindow& generated() {
        auto& w = open(book(two_model_book()));
        w._generate_changes();
        // Lets pending layout work finish, since handle_of() reads row rectangles from the view.
        QCoreApplication::processEvents();
        return w;
    }

    QWidget* viewport() const { return window_->list_view()->viewport(); }

    void send(QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
        // A move has no button that caused it, so its button is NoButton while the held one goes
        // in buttons; a release passes no held buttons, as the button is up by then. sendEvent()
        // delivers synchronously, so the effects can be checked on return.
        const QPointF global = viewport()->mapToGlobal(QPointF(local));
        QMouseEvent e(type, QPointF(local), global,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &e);
    }
    QPoint handle_of(int row) const {
        return window_->list_view()
            ->visualRect(window_->change_model().index(row, pw::COL_HANDLE))
            .center();
    }
    void press(int row) { send(QEvent::MouseButtonPress, handle_of(row), Qt::LeftButton); }
    void move_to(QPoint local) { send(QEvent::MouseMove, local, Qt::LeftButton); }
    void release(QPoint local) { send(QEvent::MouseButtonRelease, local, Qt::NoButton); }

    // Joins number and name so that one comparison covers both the order and the renumbering: Pack
    // dragged to the top must read "1:Pack", not "3:Pack".
    std::vector<std::string> ops() const {
        std::vector<std::string> out;
        for (const auto& c : window_->session().changes) {
            out.push_back(std::to_string(c.seq) + ":" + c.op_name);
        }
        return out;
    }
};

TEST_F(PhaseDragTest, DraggingTheThirdRowAboveTheFirstMovesAndRecomputesEveryRow) {
    auto& w = generated();
    // A copy, not a reference: the drag reorders the session's own list, and the old order and
    // figures are needed afterwards.
    const auto before = w.session().changes;
    press(2);
    EXPECT_EQ(w.dragged_row(), 2);
    EXPECT_TRUE(w.change_model().row(2).dragging());
    EXPECT_EQ(w.selected_row(), 2);
    ASSERT_NE(w.ghost(), nullptr);
    EXPECT_TRUE(w.ghost()->isVisible());
    EXPECT_EQ(w.ghost()->height(), 42);
    const QPoint target = handle_of(0) - QPoint(0, 10);
    move_to(target);
    // The ghost follows the pointer, 14 px right of it and 18 px above.
    EXPECT_EQ(w.ghost()->pos(), w.mapFromGlobal(viewport()->mapToGlobal(target)) + QPoint(14, -18));
    EXPECT_TRUE(w.reorder_pending());
    // Spins the event loop until the scheduled step has run; the order would still be the old one
    // right after the move.
    QTRY_VERIFY(!w.reorder_pending());
    EXPECT_EQ(ops(), (std::vector<std::string>{"1:Pack", "2:Cut", "3:Weld"}))
        << "the rows move while the button is held";
    release(target);
    EXPECT_EQ(w.ghost(), nullptr);
    EXPECT_EQ(w.dragged_row(), -1);
    EXPECT_FALSE(w.change_model().row(0).dragging());
    EXPECT_EQ(w.selected_row(), 0) << "the dropped row stays selected";
    EXPECT_EQ(column(pw::COL_SEQ), texts({"1", "2", "3"}));
    EXPECT_EQ(column(pw::COL_OP), texts({"Op 30 - Pack", "Op 10 - Cut", "Op 20 - Weld"}));

    // Every row carries the KPIs of the new order: the line with it and the rows above.
    auto expected = std::vector<phase::DeltaChange>{before[2], before[0], before[1]};
    // The expected rows are the old ones in the order 2, 0, 1, put through the same function over
    // the same snapshot. This checks that the window recomputes for the new order, not that the
    // formulas are right.
    phase::recompute_cumulative_kpis(w.session().snapshot(), expected);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(w.session().changes[i].throughput_hr, expected[i].throughput_hr) << i;
        EXPECT_EQ(w.session().changes[i].operators_req, expected[i].operators_req) << i;
        EXPECT_EQ(w.session().changes[i].productivity, expected[i].productivity) << i;
    }
    EXPECT_NE(w.session().changes[0].throughput_hr, before[2].throughput_hr)
        << "moved to the top, the change no longer has the others applied above it";
    EXPECT_EQ(w.session().changes[2].throughput_hr, before[2].throughput_hr)
        << "the last row is the whole list in either order";
    EXPECT_EQ(column(pw::COL_TPH)[0],
              QString::fromStdString(phase::throughput_cell_text(expected[0].throughput_hr)));
}

TEST_F(PhaseDragTest, ReleaseBeforeThePendingStepCancelsIt) {
    auto& w = generated();
    press(2);
    move_to(handle_of(0));
    ASSERT_TRUE(w.reorder_pending());
    release(handle_of(0));
    EXPECT_FALSE(w.reorder_pending());
    // Gives a step that survived the release time to run; checked at once, the order would look
    // right even if the step were merely late.
    QTest::qWait(40);
    EXPECT_EQ(ops(), (std::vector<std::string>{"1:Cut", "2:Weld", "3:Pack"}));
}

TEST_F(PhaseDragTest, PointerFarFromEveryRowLeavesTheOrder) {
    auto& w = generated();
    press(0);
    // 451 px below the last row's middle: no target.
    move_to(QPoint(handle_of(0).x(), handle_of(2).y() + 451));
    QTRY_VERIFY(!w.reorder_pending());
    EXPECT_EQ(ops(), (std::vector<std::string>{"1:Cut", "2:Weld", "3:Pack"}));
    // Within 450 px the nearest row is the last one.
    move_to(QPoint(handle_of(0).x(), handle_of(2).y() + 440));
    QTRY_VERIFY(!w.reorder_pending());
    EXPECT_EQ(ops(), (std::vector<std::string>{"1:Weld", "2:Pack", "3:Cut"}));
    release(handle_of(2));
}

TEST_F(PhaseDragTest, ListReadFromAFileIsReorderedButNotRecomputed) {
    auto& w = generated();
    const std::string csv = dir_.file("list.csv");
    phase::write_changes_csv(csv, w.session().changes);
    dialogs_.queue_path(QString::fromStdString(csv));
    w._open_csv();
    // Without a snapshot there is nothing to recompute from, which is the condition this test
    // depends on.
    ASSERT_FALSE(w.session().snapshot());
    const auto tph = column(pw::COL_TPH);
    press(2);
    move_to(handle_of(0));
    QTRY_VERIFY(!w.reorder_pending());
    release(handle_of(0));
    EXPECT_EQ(column(pw::COL_SEQ), texts({"1", "2", "3"}));
    // The throughput texts travel with their rows, in the order 2, 0, 1, while Seq above is
    // numbered afresh.
    EXPECT_EQ(column(pw::COL_TPH), (QStringList{tph[2], tph[0], tph[1]}));
}

TEST_F(PhaseDragTest, DraggingNearTheBottomEdgeScrollsDown) {
    std::vector<std::string> a, b;
    // Forty operations that differ between the models, 45 against 40, make a list taller than the
    // viewport; the check on the scroll bar's maximum stops the test if they don't.
    for (int i = 1; i <= 40; ++i) {
        a.push_back(op(i * 10, "Op", 45));
        b.push_back(op(i * 10, "Op", 40));
    }
    auto& w = open(book("{\"models\": {\"A\": " + model(a) + ", \"B\": " + model(b) + "}}"));
    w._generate_changes();
    QCoreApplication::processEvents();
    QScrollBar* v = w.list_view()->verticalScrollBar();
    ASSERT_GT(v->maximum(), 0);
    press(0);
    move_to(QPoint(handle_of(0).x(), viewport()->height() - 10));
    // A single move 10 px from the bottom edge scrolls by 50, and one 10 px from the top takes it
    // back to 0. Both are checked without waiting, so the scrolling has to happen while the move
    // is handled.
    EXPECT_EQ(v->value(), 50) << "one unit";
    move_to(QPoint(handle_of(0).x(), 10));
    EXPECT_EQ(v->value(), 0);
    release(QPoint(handle_of(0).x(), 10));
}

} // namespace
} // namespace zal::test
