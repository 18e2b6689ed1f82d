// Writes the PDF word lists the import tests read, shaped as teachers hand them out: a page set
// in two columns of numbered words with a table after it, and a scanned page (a picture of
// the same text, no text layer). Drawn with Pango and Cairo, as a word processor would.
#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <string>

namespace {

constexpr double kWidth = 595, kHeight = 842;  // A4 in points

// The point (x, y) is the top left corner of the layout, not the baseline, and the size is in
// points before any scaling set on cr. The colour is whatever source cr holds.
void text(cairo_t* cr, double x, double y, const std::string& s, int size = 12) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font =
        pango_font_description_from_string(("WenQuanYi Micro Hei " + std::to_string(size)).c_str());
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, s.c_str(), -1);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    // The layout keeps its own copy of the description, so both objects are released here, one
    // call each.
    pango_font_description_free(font);
    g_object_unref(layout);
}

const char* const kLeft[] = {"1. abandon v. 放弃", "2. ability n. 能力",
                             "3. absence n. 缺席", "4. absolute adj. 绝对的",
                             "5. absorb v. 吸收",  "6. abstract adj. 抽象的"};
const char* const kRight[] = {"7. academic adj. 学术的", "8. accent n. 口音",
                              "9. accept v. 接受",       "10. access n. 通道",
                              "11. accident n. 事故",    "12. accompany v. 陪伴"};

// Leaves ending the page to the caller, so the same drawing serves a PDF page and an image. The
// loop takes six entries from each array, with rows from y = 100 to 100 + 5 * 28 = 240.
void columnsPage(cairo_t* cr) {
    text(cr, 50, 50, "Unit 5 词汇表", 18);
    for (int i = 0; i < 6; ++i) {
        text(cr, 50, 100 + i * 28, kLeft[i]);
        text(cr, 320, 100 + i * 28, kRight[i]);
    }
}

void tablePage(cairo_t* cr) {
    const char* const rows[][3] = {{"单词", "音标", "释义"},
                                   {"achieve", "/əˈtʃiːv/", "v. 实现；达到"},
                                   {"acid", "/ˈæsɪd/", "n. 酸"},
                                   {"acquire", "/əˈkwaɪə/", "v. 获得"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) text(cr, 50 + c * 150, 60 + r * 30, rows[r][c]);
}

bool writeColumns(const std::string& path) {
    cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), kWidth, kHeight);
    cairo_t* cr = cairo_create(pdf);
    columnsPage(cr);
    // Ends the page; without this the table would be drawn over the columns.
    cairo_show_page(cr);
    tablePage(cr);
    cairo_show_page(cr);
    cairo_destroy(cr);
    // Finishing writes out the rest of the file, so the status is read after it, and before the
    // surface is destroyed.
    cairo_surface_finish(pdf);
    const bool ok = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(pdf);
    return ok;
}

bool writeScanned(const std::string& path) {
    // Twice the A4 size in each direction: 595 * 2 = 1190 and 842 * 2 = 1684 pixels.
    cairo_surface_t* scan = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1190, 1684);
    cairo_t* paper = cairo_create(scan);
    // A new image surface starts out black, so the paper is painted white before the source turns
    // black for the text.
    cairo_set_source_rgb(paper, 1, 1, 1);
    cairo_paint(paper);
    cairo_set_source_rgb(paper, 0, 0, 0);
    // Page coordinates stay in points: the right column's x = 320 lands on pixel 640.
    cairo_scale(paper, 2, 2);
    columnsPage(paper);
    cairo_destroy(paper);
    cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), kWidth, kHeight);
    cairo_t* cr = cairo_create(pdf);
    // Shrinks the 1190 pixels back to 595 points. It must precede setting the source, whose
    // placement is fixed by the matrix in force at that moment.
    cairo_scale(cr, 0.5, 0.5);
    cairo_set_source_surface(cr, scan, 0, 0);
    cairo_paint(cr);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(pdf);
    const bool ok = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(pdf);
    cairo_surface_destroy(scan);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    // The folder must already exist. If the first file fails, the second is not tried.
    if (!writeColumns(folder + "/Unit 5.pdf") || !writeScanned(folder + "/Scanned.pdf")) {
        std::fprintf(stderr, "could not write the PDFs in %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
