#include "features/consultar/selector_fecha.h"

#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_theme.h"

#include <QCalendarWidget>
#include <QPainter>
#include <QPushButton>
#include <QTextCharFormat>
#include <QToolButton>

namespace qx {

namespace {

// The calendar of the date picker. Days after today cannot be picked, so they are drawn
// faint; the month arrows are the program's own chevrons, drawn again whenever the look
// or the layout direction changes (the calendar puts the platform's arrows back then).
class CalendarioTema : public QCalendarWidget {
public:
    CalendarioTema(const QDate &hoy, QWidget *parent) : QCalendarWidget(parent), hoy_(hoy) {
        setMinimumDate(QDate(2020, 1, 1));
        setMaximumDate(hoy);
        setFirstDayOfWeek(Qt::Monday);
        setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
        aplicarTema();
    }

protected:
    bool event(QEvent *e) override {
        const bool r = QCalendarWidget::event(e);
        if (e->type() == QEvent::LayoutDirectionChange || e->type() == QEvent::StyleChange ||
            e->type() == QEvent::PaletteChange)
            aplicarTema();
        return r;
    }

private:
    void aplicarTema() {
        const EsquemaColores &c = QXTheme::de(this).colores();
        // The page shows at most six weeks, so no later day can be on it.
        QTextCharFormat futuro;
        futuro.setForeground(conOpacidad(c.onSurface, 0.3));
        for (QDate d = hoy_.addDays(1); d <= hoy_.addDays(42); d = d.addDays(1))
            setDateTextFormat(d, futuro);
        // The arrows sit on the month bar, drawn in the highlight colour: its text colour.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QColor tinta = palette().color(QPalette::HighlightedText);
        flecha(QStringLiteral("qt_calendar_prevmonth"), !rtl, tinta);
        flecha(QStringLiteral("qt_calendar_nextmonth"), rtl, tinta);
    }
    void flecha(const QString &nombre, bool izquierda, const QColor &color) {
        auto *b = findChild<QToolButton *>(nombre);
        if (!b) return;
        b->setIcon(iconoDibujado(
            [izquierda](QPainter &p, const QRectF &r, const QColor &col) {
                p.save();
                if (izquierda) {
                    // The chevron points right: mirrored about the rect's centre.
                    p.translate(r.center());
                    p.scale(-1, 1);
                    p.translate(-r.center());
                }
                pintarIcono(p, Icono::Chevron, r, col);
                p.restore();
            },
            color, 20));
        b->setIconSize(QSize(20, 20));
    }

    QDate hoy_;
};

}  // namespace

SelectorFecha::SelectorFecha(QWidget *parent, const QDate &inicial, const QDate &hoy)
    : DialogRedondeado(parent, 16) {
    setObjectName(QStringLiteral("selectorFecha"));
    calendario = new CalendarioTema(hoy, this);
    calendario->setObjectName(QStringLiteral("calendario"));
    calendario->setSelectedDate(inicial);
    contenido()->addWidget(calendario);
    contenido()->addSpacing(12);
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("cancelar"));
    cancelar->setProperty("qxVariante", QStringLiteral("tenue"));
    auto *aceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    aceptar->setObjectName(QStringLiteral("aceptar"));
    filaPie(contenido(), this, cancelar, aceptar);
    connect(aceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(calendario, &QCalendarWidget::activated, this, &QDialog::accept);
}

}  // namespace qx
