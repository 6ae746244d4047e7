#pragma once

#include <QBrush>
#include <QPushButton>

namespace marula {

// A push button that holds a brush, shows its colour as a swatch and lets
// the user pick a new colour. The brush's style and alpha are kept: only
// red, green and blue change.
class StyledButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QBrush brush READ brush WRITE setBrush)

public:
    explicit StyledButton(QWidget *parent = nullptr);

    QBrush brush() const { return m_brush; }
    // Shows the brush; it does not count as a change by the user.
    void setBrush(const QBrush &brush);

public slots:
    // Runs the colour dialog; emits changed() when the user picked a colour.
    virtual void onEditor();

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QBrush m_brush;
};

} // namespace marula
