#include "QtTestSupport.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

ModalScript::ModalScript(std::vector<Step> steps) : steps_(steps.begin(), steps.end()) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
}

ModalScript::~ModalScript() {
    timer_.stop();
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " modal windows did not come up";
}

void ModalScript::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == last_ || !modal->isVisible()) return;
    // The progress window is modal to the main window for the whole run; the questions of a
    // run open over it.
    if (modal->objectName() == QStringLiteral("progressWindow")) return;
    last_ = modal;
    if (steps_.empty()) {
        ADD_FAILURE() << "unexpected modal window " << modal->objectName().toStdString() << ": "
                      << modal->windowTitle().toStdString();
        QTimer::singleShot(0, modal, [modal] { modal->close(); });
        return;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    // The step runs after this timer's slot, so that a modal window it opens is served too.
    ++running_;
    QPointer<QWidget> target = modal;
    QTimer::singleShot(0, [this, step, target] {
        if (target) step(target);
        --running_;
    });
}

void click(QWidget* window, int id) {
    auto* button = control<QAbstractButton>(window, id);
    if (!button) return;
    // A radio button or check box reacts on its indicator and text, not on the empty rest of
    // its width.
    if (qobject_cast<QRadioButton*>(button) || qobject_cast<QCheckBox*>(button))
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    else
        QTest::mouseClick(button, Qt::LeftButton);
}

void clickButton(QWidget* box, const QString& text) {
    for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
        if (button->text() == text && button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    box->close();
}

std::string boxText(QWidget* box) {
    auto* message = qobject_cast<QMessageBox*>(box);
    if (!message) {
        ADD_FAILURE() << "not a message box: " << box->objectName().toStdString();
        return {};
    }
    EXPECT_EQ(message->windowTitle(), QStringLiteral("Kolvari"));
    return kvqt::fromQ(message->text());
}

QString utf8(const char* text) { return QString::fromUtf8(text); }

QWidget* topLevel(const QString& objectName) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName && w->isVisible()) return w;
    return nullptr;
}

bool acceptsInput(QWidget* window) {
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && !child->isEnabled()) return false;
    QWidget* modal = QApplication::activeModalWidget();
    return !modal || modal == window;
}
