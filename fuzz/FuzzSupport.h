#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// A program folder and a started store of the harness's own, made once per process.
void StartFuzzStore();

// The folder, with a trailing "/".
QString FuzzProgramFolder();

// Writes the bytes to the file in the program folder and returns its path.
QString WriteFuzzFile(const QString& name, const uint8_t* data, size_t size);
