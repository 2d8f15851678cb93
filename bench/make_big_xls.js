// Writes a generated 97-2003 workbook of ROWS x 20 cells (numbers, dates and
// strings, as make_big_xlsx.py) with SheetJS; a 97-2003 sheet holds at most
// 65,536 rows, so the rows are spread over sheets of 50,000.
// usage: PEERS=build/peers node bench/make_big_xls.js ROWS OUT.xls
const path = require('path');
const XLSX = require(path.join(process.env.PEERS, 'node_modules', 'xlsx'));
const [rows, out] = [parseInt(process.argv[2], 10), process.argv[3]];
const book = XLSX.utils.book_new();
const perSheet = 50000;
for (let first = 0, k = 1; first < rows; first += perSheet, ++k) {
  const data = [];
  for (let r = first; r < Math.min(rows, first + perSheet); ++r) {
    const row = [];
    for (let i = 0; i < 20; ++i) {
      if (i % 3 === 0) row.push(r * 20 + i + 0.25);
      else if (i % 3 === 1) row.push({ t: 'n', v: 40000 + (r % 3650), z: 'yyyy-mm-dd' });
      else row.push(`item ${r % 1000} ${i}`);
    }
    data.push(row);
  }
  XLSX.utils.book_append_sheet(book, XLSX.utils.aoa_to_sheet(data), `Data${k}`);
}
XLSX.writeFile(book, out, { bookType: 'biff8' });
