#pragma once
// Control ids of the report window's dialog template, shared by the resource
// script and the code.
#define IDD_REPORT 2200
#define IDC_REPORT_TEXT 2201
#define IDC_REPORT_COPY 2202
#define IDC_REPORT_SAVE 2203
#define IDC_REPORT_STATUS 2204
