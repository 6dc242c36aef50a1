// The cases of the peer benchmark, by family; each adds its entries in the order printed.
#pragma once

#include <vector>

#include "harness.h"

void AddFillCases(std::vector<CaseEntry>& cases);
void AddBlendCases(std::vector<CaseEntry>& cases);
void AddFloodCases(std::vector<CaseEntry>& cases);
void AddShapeCases(std::vector<CaseEntry>& cases);
void AddLineCases(std::vector<CaseEntry>& cases);
void AddBrushCases(std::vector<CaseEntry>& cases);
void AddFileCases(std::vector<CaseEntry>& cases);
void AddPaintCases(std::vector<CaseEntry>& cases);
void AddPathCases(std::vector<CaseEntry>& cases);
