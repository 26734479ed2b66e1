#pragma once

#include <QByteArray>

// The schema's statements as written in resources/schema, built into the program (one function
// per file, generated at build time).
namespace quarvel::schema::sql {

QByteArray hotel();             // rooms, categories, packages, guests, reservations, stays, lines
QByteArray commerce();          // commerce and finance registers
QByteArray cobrancas_head();    // billing records, up to the optional PercMulta column
QByteArray cobrancas_tail();    // billing records, after it
QByteArray payments();          // payment control and purchase warranties
QByteArray contacobr();         // billing accounts
QByteArray stock();             // products and stock
QByteArray system();            // versions, workstations, notices, report dictionary, users
QByteArray unused_commerce();   // the other commerce tables of the schema
QByteArray unidmed();           // units of measure
QByteArray uctabuserslogged();  // logged-in users of the users component
QByteArray versao_row();        // the first version row
QByteArray mapchart();          // the in-memory table of the charts
QByteArray numeracao();         // the counters of the numbered columns

}  // namespace quarvel::schema::sql
