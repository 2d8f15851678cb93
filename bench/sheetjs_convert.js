// The yardstick's side of bench/compare_spreadsheets.sh: reads one workbook
// with SheetJS and writes every sheet as HTML, as our converter does.
const fs = require('fs');
const path = require('path');
const XLSX = require(path.join(process.env.PEERS, 'node_modules', 'xlsx'));
const [input, outDir] = process.argv.slice(2);
fs.mkdirSync(outDir, { recursive: true });
const book = XLSX.readFile(input, { cellDates: false });
book.SheetNames.forEach((name, i) => {
  const sheet = book.Sheets[name];
  // Sheets without a used range (empty, chart sheets) have nothing to write.
  const html = sheet && sheet['!ref'] ? XLSX.utils.sheet_to_html(sheet) : '';
  fs.writeFileSync(path.join(outDir, `sheet${i + 1}.html`), html);
});
