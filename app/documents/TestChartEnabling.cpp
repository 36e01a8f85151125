// When each command of the test-chart window is enabled, as a table over the
// state of the window: filter attached (F), spectral type (S), document (D),
// main data set (M), full rectangle (R), known chart layout (K),
// colorimetric type (C) and the number of selected patches (N).
#include "app/documents/TestChartDialog.h"

#include "colorimetry/Spaces/ColorTags.h"

bool TestChartCommandEnabled(int32_t command, const TestChartState& s, bool* handled)
{
    bool known = true;
    bool enabled = false;
    switch (command) {
    case 43: case 44: case 205: case 308: case 401: case 402: case 1525: case 1526: case 1527:
        enabled = true;
        break;
    case 207: case 1010: case 1116: case 1127: case 1411: case 1413: case 1416: case 1422: case 1427: case 1435:
    case 1436: case 1437:
        enabled = !s.filter && !s.spectral;
        break;
    case 208: case 1131: case 1425:
        enabled = s.document;
        break;
    case 304: case 1110: case 1130: case 1139: case 1141: case 1502:
        enabled = s.mainSet;
        break;
    case 306: case 313:
        enabled = s.selected > 0;
        break;
    case 1528:
        enabled = s.document && s.selected > 0;
        break;
    case 1113: case 1115: case 1120: case 1126: case 1138: case 1403: case 1430:
        enabled = !s.filter && s.mainSet;
        break;
    case 1121:
        enabled = !s.filter && s.knownLayout;
        break;
    // The filters that move patches move colours, which spectra are not.
    case 1137: case 1417: case 1419: case 1432: case 1433: case 1442:
        enabled = !s.filter && s.rectangle && !s.spectral;
        break;
    case 1420:
        enabled = !s.filter && s.rectangle;
        break;
    case 1140:
        enabled = s.reference;
        break;
    case 1401: case 1402:
        enabled = !s.filter && s.colorimetric && s.mainSet;
        break;
    case 1405: case 1406: case 1407: case 1408: case 1409: case 1424:
        enabled = !s.filter && s.colorimetric;
        break;
    case 1412: case 1414: case 1428: case 1434: case 1440: case 1447: case 1450: case 1451:
        enabled = !s.filter;
        break;
    case 1441:
        enabled = !s.filter && !s.spectral;
        break;
    case 1415:
        enabled = !s.filter && s.type == kColorCMY;
        break;
    case 1421:
        enabled = !s.filter && s.type == kColorCMYK;
        break;
    case 1418: case 1438: case 1443: case 1444: case 1445: case 1446:
        enabled = !s.filter && s.spectral;
        break;
    case 1431:
        enabled = !s.filter && s.type != 0 && ColorGetChannelCount(s.type) == 3;
        break;
    case 1439: case 1448:
        enabled = !s.filter && s.type == kColorRGB;
        break;
    case 1449:
        enabled = !s.filter && s.document;
        break;
    case 1452:
        enabled = !s.filter && !s.colorimetric;
        break;
    default:
        known = false;
        break;
    }
    if (handled != nullptr) *handled = known;
    return enabled;
}
