/*
 * Lets the user pick a span of days on a calendar and hands it to a waiting coroutine. The state
 * is two dates: none valid, only inicio_ valid (waiting for the second click), or both valid.
 * pulsarDia moves between these states, and refrescar then redraws the marks, the text and the
 * accept button from them. elegir opens the dialog, waits for its end and reads the range.
 */
#include "shared/widgets/dialog_rango_fechas.h"

#include "core/util/fechas.h"
#include "core/util/tareas.h"
#include "shared/widgets/qx_theme.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextCharFormat>

namespace qx {

DialogRangoFechas::DialogRangoFechas(QDate primero, QDate ultimo, std::optional<RangoDias> actual,
                                     QWidget *parent)
    : DialogRedondeado(parent, 16) {
    const QXTheme &tema = QXTheme::de(this);
    auto *titulo = new QLabel(QStringLiteral("Elegir fechas"), this);
    titulo->setFont(tema.fuente(EstiloTexto::TitleMedium));
    contenido()->addWidget(titulo);
    contenido()->addSpacing(12);
    calendario_ = new QCalendarWidget(this);
    calendario_->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    calendario_->setFirstDayOfWeek(Qt::Monday);
    calendario_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendario_->setGridVisible(false);
    calendario_->setMinimumDate(primero);
    calendario_->setMaximumDate(ultimo);
    if (actual) {
        inicio_ = actual->inicio;
        fin_ = actual->fin;
        calendario_->setSelectedDate(fin_);
    } else {
        // Selecting from code does not emit clicked, so the calendar shows this day but no range
        // is started.
        calendario_->setSelectedDate(ultimo);
    }
    connect(calendario_, &QCalendarWidget::clicked, this, &DialogRangoFechas::pulsarDia);
    contenido()->addWidget(calendario_);
    contenido()->addSpacing(10);
    texto_ = new QLabel(this);
    texto_->setFont(tema.fuente(EstiloTexto::BodyMedium));
    contenido()->addWidget(texto_);
    contenido()->addSpacing(14);
    auto *botones = new QHBoxLayout;
    botones->addStretch(1);
    cancelar_ = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar_->setProperty("qxVariante", "texto");
    aceptar_ = new QPushButton(QStringLiteral("Aceptar"), this);
    botones->addWidget(cancelar_);
    botones->addWidget(aceptar_);
    contenido()->addLayout(botones);
    connect(cancelar_, &QPushButton::clicked, this, &QDialog::reject);
    connect(aceptar_, &QPushButton::clicked, this, &QDialog::accept);
    refrescar();
}

std::optional<RangoDias> DialogRangoFechas::rango() const {
    if (!inicio_.isValid() || !fin_.isValid()) return std::nullopt;
    return RangoDias{inicio_, fin_};
}

// Clicks on 10 and then 5 give 5 to 10, the ends being swapped; a third click on 20 starts over
// with no end. The same day twice gives a range of one day.
void DialogRangoFechas::pulsarDia(const QDate &dia) {
    if (!dia.isValid() || dia < calendario_->minimumDate() || dia > calendario_->maximumDate())
        return;
    if (!inicio_.isValid() || fin_.isValid()) {
        inicio_ = dia;  // a new range starts
        fin_ = QDate();
    } else if (dia < inicio_) {
        fin_ = inicio_;
        inicio_ = dia;
    } else {
        fin_ = dia;
    }
    refrescar();
}

void DialogRangoFechas::refrescar() {
    const QXTheme &tema = QXTheme::de(this);
    // A null date clears the formats of all days; without it the days of the previous range would
    // stay marked.
    calendario_->setDateTextFormat(QDate(), QTextCharFormat());
    QTextCharFormat marcado;
    marcado.setBackground(conOpacidad(tema.colores().primary, 0.22));
    QTextCharFormat extremo;
    extremo.setBackground(tema.colores().primary);
    extremo.setForeground(tema.colores().onPrimary);
    if (inicio_.isValid()) {
        // With only the start picked the loop runs once and marks that day as an end. For 5 to 10,
        // the 5 and the 10 are solid and 6 to 9 tinted.
        const QDate hasta = fin_.isValid() ? fin_ : inicio_;
        for (QDate d = inicio_; d <= hasta; d = d.addDays(1))
            calendario_->setDateTextFormat(d, d == inicio_ || d == hasta ? extremo : marcado);
    }
    const QString desde = inicio_.isValid() ? formatearDia(inicio_) : QStringLiteral("—");
    const QString hasta = fin_.isValid() ? formatearDia(fin_) : QStringLiteral("—");
    texto_->setText(desde + QStringLiteral(" → ") + hasta);
    aceptar_->setEnabled(rango().has_value());
}

QCoro::Task<std::optional<RangoDias>> DialogRangoFechas::elegir(QWidget *padre, QDate primero,
                                                                QDate ultimo,
                                                                std::optional<RangoDias> actual) {
    QPointer<DialogRangoFechas> dialogo = new DialogRangoFechas(primero, ultimo, actual, padre);
    dialogo->abrir();
    QPointer<QDialog> guarda(dialogo.data());
    const int r = co_await esperarCierre(guarda);
    // The dialog may have been destroyed with its parent during the wait.
    if (!dialogo) co_return std::nullopt;
    // Copied out before the dialog is released; it does not delete itself on closing, so this is
    // done here for both outcomes.
    const std::optional<RangoDias> rango = dialogo->rango();
    dialogo->deleteLater();
    if (r != QDialog::Accepted) co_return std::nullopt;
    co_return rango;
}

}  // namespace qx
