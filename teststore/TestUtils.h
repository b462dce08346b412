#pragma once

// The test store shared by both programs: start reading here.
//
//  TestModel.h       the test in memory: TTest, TTestQuestion, TAnswer
//  TextUtils.h       small text and path utilities on 1251 byte strings
//  QuestionFile.h    the question file Main.ust inside every container
//  Options.h         the global testing options of Tests.ini
//  Judging.h         how answers become points and an outcome
//  InstallSettings.h the values one installation shares (archive password, text shift, mask, ...)
//  Statistics.h      the scrambled statistics file: one record per test run
//  AccessPassword.h  the editor's access password in the machine-wide store
//  SharedZip.h       the program's one ZIP archive component
//  Container.h       the test container (.tst): packing, unpacking, headers, the working folder
//  Catalogue.h       the containers of the catalogue folder with their headers
//  TestStore.h       the store's start-up and shut-down
//  QuestionImport.h  questions in from GIFT, Aiken and Moodle XML, out to Moodle XML and GIFT

#include "AccessPassword.h"
#include "Catalogue.h"
#include "Container.h"
#include "InstallSettings.h"
#include "Judging.h"
#include "Options.h"
#include "QuestionFile.h"
#include "QuestionImport.h"
#include "SharedZip.h"
#include "Statistics.h"
#include "TestModel.h"
#include "TestStore.h"
#include "TextUtils.h"
#include "VelmError.h"
