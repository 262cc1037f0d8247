// The summary of a template set's generation: which generated files the user keeps.
#pragma once

#include <QString>

class TADOConnection;

void PokazPodsumowanieGeneracji(const QString &dokument, TADOConnection *polaczenie,
                                bool tylkoOdczyt);
// Deletes the file's row and the file.
void UsunWygenerowanyPlik(const QString &sciezka, TADOConnection *polaczenie);
// Keeps the file: its row is marked approved.
void ZatwierdzWygenerowanyPlik(const QString &sciezka, TADOConnection *polaczenie);
