// The page in a real browser (Chromium), against the preview back-end or scripted answers:
// every case file in one run, sharing one browser.
'use strict';

require('./cases/page');
require('./cases/practice');
require('./cases/files');
require('./cases/stats');
require('./cases/tour');
