#pragma once
// The waiter screen's order entry: the order's lines, the families and products to add,
// the kitchen note and the actions that save, send, print or cancel it.

#include "features/comandero/comandero_screen.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QProperty>

#include <optional>
#include <string>
#include <vector>

class QHBoxLayout;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace qx {

class ComandaScreen : public QWidget {
    Q_OBJECT
public:
    explicit ComandaScreen(ComanderoScreen &pantalla, QWidget *parent = nullptr);

    // Fills the note field from the holder (after another table or order was loaded).
    void recargarNota();
    QCoro::Task<void> guardarComanda(bool enviar);
    QCoro::Task<void> imprimirTicket();
    QCoro::Task<void> cancelar();

private:
    void construirListas(QVBoxLayout *col);
    QHBoxLayout *construirNota();
    void suscribir();
    void pintarCabecera();
    void pintarLineas();
    void pintarFamilias();
    void pintarProductos();
    void pintarAcciones();
    void tocarProducto(const Producto &p);
    void editarLinea(std::size_t indice);
    void scrollFinal();
    QCoro::Task<void> enviarTicketA(std::string destinoId);
    void elegirImpresora(std::vector<ImpresoraPublicada> publicadas);

    ComanderoScreen &pantalla_;
    EstadoComandero &estado_;
    std::optional<std::string> familiaElegida_;
    QLabel *titulo_ = nullptr;
    QLabel *total_ = nullptr;
    QScrollArea *lineasArea_ = nullptr;
    QWidget *lineasCuerpo_ = nullptr;
    QWidget *familiasCuerpo_ = nullptr;
    QWidget *productosCuerpo_ = nullptr;
    QLineEdit *nota_ = nullptr;
    QHBoxLayout *acciones_ = nullptr;
    QPropertyNotifier subs_[5];
};

}  // namespace qx
